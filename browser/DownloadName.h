#pragma once

#include <QString>

#include <functional>

namespace velmora {

// The name a download is saved under in a folder where taken() tells which
// names are in use: the page's name when free, else "name (1).ext",
// "name (2).ext"... A file already there is never overwritten. Only the last
// part of a path counts; an empty or hidden-only name becomes "download".
QString uniqueDownloadName(const QString& suggested, const std::function<bool(const QString& name)>& taken);

}  // namespace velmora
