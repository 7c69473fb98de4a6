#pragma once
// Stands in for the host's animation controllers: only their presence matters to plug-ins here (an
// animated parameter has one).

#include "ref.h"

class Control : public ReferenceTarget
{
public:
    explicit Control(SClass_ID superClass = CTRL_FLOAT_CLASS_ID) : superClass_(superClass) {}
    SClass_ID SuperClassID() override { return superClass_; }

private:
    SClass_ID superClass_;
};
