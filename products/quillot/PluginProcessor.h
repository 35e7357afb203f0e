#pragma once

#include "common/PassThroughProduct.h"

class VELQOAudioProcessor : public velqo::products::PassThroughProduct
{
public:
    VELQOAudioProcessor();
};
