// ERROR.LOG's writer, by its old name: it lives with the order logic, which logs after a purchase
// too.
#pragma once

#include "orders/error_log.h"
