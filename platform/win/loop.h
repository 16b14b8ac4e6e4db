// Old path of win/loop_seam.h, kept while branches that include it move over.
#pragma once

#include "win/loop_seam.h"
