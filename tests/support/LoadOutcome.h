#pragma once

// What loading a picture from bytes ends in, as text a test can compare:
// "" for a picture, else the error's type and its message.

#include <cstdint>
#include <span>
#include <string>

#include "graphics/Errors.h"

template <class TPictureKind>
std::string LoadOutcome(TPictureKind& Picture, std::span<const std::uint8_t> Bytes) {
  try {
    Picture.LoadFromBytes(Bytes);
  } catch (const EReadError& Error) {
    return "EReadError: " + Error.Message();
  } catch (const EInvalidGraphic& Error) {
    return "EInvalidGraphic: " + Error.Message();
  } catch (const EOSError& Error) {
    return "EOSError: " + Error.Message();
  }
  return "";
}
