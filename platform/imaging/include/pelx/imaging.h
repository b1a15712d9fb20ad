#pragma once
// The imaging kit: image records, conversions, files, progress and painting.
#include "pelx/imaging/convert.h"
#include "pelx/imaging/fileformat.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/imagefile.h"
#include "pelx/imaging/imagerecord.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/imaging/progress.h"
