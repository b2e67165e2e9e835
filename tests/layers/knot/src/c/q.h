#pragma once
#include "c/p.h"
