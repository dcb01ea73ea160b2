#pragma once

// The workflow vocabulary in one include: enumerations, steps and transitions.
#include "data/transition.h"
#include "data/workflow_element.h"
#include "data/workflow_enums.h"
