#include "b/y.h"
#include "b/z.h"
