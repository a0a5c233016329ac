#pragma once
// An entry's size as the list shows it: the low 32 bits read as a signed
// number, in decimal, with a leading "-" when negative. The high half is not read.

#include <win_types.h>

#include <string>

namespace quillet::nimbrel {

std::u16string SizeText(plat::DWORD sizeLow);

} // namespace quillet::nimbrel
