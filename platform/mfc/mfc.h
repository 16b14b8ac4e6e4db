// The class-library subset the modules use: one include for all of it.
#pragma once

#include "mfc/cstring.h"
#include "mfc/dc.h"
#include "mfc/dialog.h"
#include "mfc/file.h"
#include "mfc/file_dialog.h"
#include "mfc/geometry.h"
#include "mfc/menu.h"
#include "mfc/message_map.h"
#include "mfc/module_state.h"
#include "mfc/object.h"
#include "mfc/socket.h"
#include "mfc/wnd.h"
