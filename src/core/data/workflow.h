#pragma once

// The workflow vocabulary in one include: enumerations, steps and transitions.
#include "core/data/transition.h"
#include "core/data/workflow_element.h"
#include "core/data/workflow_enums.h"
