// The control's image loader: the data-path property that downloads the SRC /
// ImagePath images for the control.
#pragma once

#include "mfc/data_path.h"

class CImagePathProperty : public CDataPathProperty {
public:
    CImagePathProperty() = default;
    void ResetData() override;
};
