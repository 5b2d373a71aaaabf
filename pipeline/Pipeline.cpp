#include "pipeline/Pipeline.h"

#include <stdexcept>

const char* SourceName(TSource Source) noexcept {
  switch (Source) {
    case TSource::Given: return "given";
    case TSource::Read: return "read";
    case TSource::Found: return "found";
    case TSource::Default: return "default";
  }
  return "given";
}

TPictureReading ReadPicture(const TPlan&, const TLoadedPicture&, const TReadingContext&) {
  throw std::logic_error("ReadPicture: not built yet");
}

TPictureReading ReadPicture(const TPlan& Plan, const std::string& File, const TReadingContext& Context) {
  return ReadPicture(Plan, LoadPicture(File), Context);
}

TPictureReading ReadPicture(const TPlan&, const TRgbPixels&, const TReadingContext&) {
  throw std::logic_error("ReadPicture: not built yet");
}
