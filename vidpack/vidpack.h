// Everything that a host needs.
#pragma once

#include <vidpack/Package.h>
