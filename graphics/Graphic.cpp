/*
 * Hands a named file's bytes to the kind's own decoder.
 */
#include "graphics/Graphic.h"

#include "graphics/FileBytes.h"

// The bytes are freed once LoadFromBytes returns, so overrides copy what they keep.
void TGraphic::LoadFromFile(const std::string& FileName) { LoadFromBytes(ReadFileBytes(FileName)); }
