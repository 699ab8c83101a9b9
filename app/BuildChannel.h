#pragma once

namespace velmora {
// The partner channel fixed when this executable was linked.
extern const int kBuildChannel;
}  // namespace velmora
