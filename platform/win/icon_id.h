// The resource number of the program's icon group (icon.rc.in), the first
// and only one, which Explorer shows for the program.
#pragma once

#define MORVENTIL_ICON 1
