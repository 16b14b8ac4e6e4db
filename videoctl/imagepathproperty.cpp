#include "videoctl/imagepathproperty.h"

void CImagePathProperty::ResetData() { CDataPathProperty::ResetData(); }
