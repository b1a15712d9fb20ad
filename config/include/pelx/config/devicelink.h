#pragma once
// The device library's link to this product's configuration: device records,
// default device, ini file and name. Handed to the device library when a
// deliverable linking `pelvdi03_product` is loaded; here for anyone who
// needs to hand it in again (after replacing it in a test).

#include "pelx/vdi/productlink.h"

namespace pelx::config {

vdi::ProductLink deviceLibraryLink();

}  // namespace pelx::config
