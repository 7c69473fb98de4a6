// A file of the host bridge as it must not be: the SDK by its own name is allowed, by the stand-in's folder not.
#include <Undo.h>
#include "StandIns/MaxSdk/Undo.h"
