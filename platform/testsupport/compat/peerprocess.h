#pragma once
// The spelling used before the helper moved here.
#include "pelx/testing/peerprocess.h"
