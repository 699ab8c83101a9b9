#pragma once

class QString;

namespace velmora {

// Whether text is the cleaner's confirmation word: exactly three UTF-16 code
// units that lower-case (by the user's locale) to "yes". The label asks for
// capitals; any case is accepted.
bool IsConfirmWord(const QString& text);

}  // namespace velmora
