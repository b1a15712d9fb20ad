// The exports that open the fax settings sheets.
#include "pelprp03.h"
