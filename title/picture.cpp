// The title picture and the fanfare. Until the picture can be loaded, the program ends after
// the captions.
#include "title/title.h"

namespace vornake::title {
void picture_and_fanfare(TitleVariables&) {}
}  // namespace vornake::title
