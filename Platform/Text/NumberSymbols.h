#pragma once

#include <QString>

namespace platform {

// The decimal separator of the current locale ("." in en_US, "," in de_DE);
// empty when the locale defines none.
QString decimalSeparator();

}  // namespace platform
