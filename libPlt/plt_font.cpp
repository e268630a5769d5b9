// placeholder: interface only, filled in by the module owner
#include "plt_internal.h"

// Gives the text, symbol and number calls bodies that do nothing: each returns at once, draws
// nothing, records no primitive and leaves the pen where it was. The names ending in ABS and those
// without it take matching argument lists, but neither group calls the other, so no user transform
// is applied here. All return void, so a caller gets no status back.
void PLCHARABS(const float& x, const float& y, const float& size, std::string_view text, const float& angle, const int& nchar) {}
void PLSLANABS(const float& x, const float& y, const float& size, std::string_view text, const float& angle, const int& nchar) {}
void PLMATHABS(const float& x, const float& y, const float& size, std::string_view text, const float& angle, const int& nchar) {}
void PLSYMBABS(const float& x, const float& y, const float& size, const int& isym, const float& angle, const int& iconnect) {}
void PLNUMBABS(const float& x, const float& y, const float& size, const float& value, const float& angle, const int& ndig) {}
void PLCHAR(const float& x, const float& y, const float& size, std::string_view text, const float& angle, const int& nchar) {}
void PLSLAN(const float& x, const float& y, const float& size, std::string_view text, const float& angle, const int& nchar) {}
void PLMATH(const float& x, const float& y, const float& size, std::string_view text, const float& angle, const int& nchar) {}
void PLSYMB(const float& x, const float& y, const float& size, const int& isym, const float& angle, const int& iconnect) {}
void PLNUMB(const float& x, const float& y, const float& size, const float& value, const float& angle, const int& ndig) {}
