#include "c/p.h"
#include "c/q.h"
