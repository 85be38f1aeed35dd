// Placeholder until the site maker lands.
#include "SiteMaker.h"
#include <stdexcept>
namespace SiteMaker {
void MakeSite(const Options&) { throw std::runtime_error("site maker not built yet"); }
}
