// The status texts only the control uses (English and Japanese, the latter in the
// system's ANSI code page).
#pragma once

enum CtlTextRow { CT_VERSION_MISMATCH, CT_BAD_RESOLUTION, CT_BAD_VITC, CT_RESIZE_FAILED, CT_NO_RESPONSE, CT_ROW_COUNT };

const char* CtlText(CtlTextRow row, int language);
