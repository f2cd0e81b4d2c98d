#include "Wendril.Syntax/Text/CharClass.h"

#include <unicode/uchar.h>

namespace Wendril::Syntax::CharClass {

bool IsWhiteSpaceBeyondAscii(char16_t c) { return u_isUWhiteSpace(c); }

// Surrogate halves are category Cs, so a letter outside the BMP is not a
// letter here: classes go per code unit, as offsets do.
bool IsLetterBeyondAscii(char16_t c) { return u_isalpha(c); }

bool IsDigitBeyondAscii(char16_t c) { return u_isdigit(c); }

bool IsUpperBeyondAscii(char16_t c) { return u_isupper(c); }

bool IsLowerBeyondAscii(char16_t c) { return u_islower(c); }

}  // namespace Wendril::Syntax::CharClass
