#pragma once
// Objects of the stand-in host for tests: a pipeline object whose class, conversions and channel
// validities a test sets, standing for any plug-in object the host might hold. Not part of the host's SDK.

#include "object.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Talvor
{

class StandInObject : public Object
{
public:
    explicit StandInObject(Class_ID id, SClass_ID superClass = GEOMOBJECT_CLASS_ID) : id_(id), superClass_(superClass)
    {
    }

    SClass_ID SuperClassID() override { return superClass_; }
    Class_ID ClassID() override { return id_; }
    int CanConvertToType(Class_ID type) override;
    // A new object made by the type's conversion function, the object itself for its own class, else null.
    Object* ConvertToType(TimeValue t, Class_ID type) override;
    Interval ChannelValidity(TimeValue t, int channel) override;
    int NumParamBlocks() override { return static_cast<int>(blocks_.size()); }
    IParamBlock2* GetParamBlock(int index) override;

    // The object then converts to the type by calling make (which returns a new object, or null).
    void SetConversion(Class_ID type, std::function<Object*()> make) { conversions_[type] = std::move(make); }
    void SetChannelValidity(int channel, const Interval& validity) { validities_[channel] = validity; }
    // The object references its blocks (so they end with it); a null entry stands for a missing block.
    void AddParamBlock(IParamBlock2* block);

private:
    Class_ID id_;
    SClass_ID superClass_;
    std::map<Class_ID, std::function<Object*()>> conversions_;
    std::map<int, Interval> validities_;
    std::vector<IParamBlock2*> blocks_;
};

} // namespace Talvor

#include "IParticleGroup.h"

namespace Talvor
{

// A Particle Flow group object: the particle system and action list it reports are set by the test.
class StandInParticleGroup : public StandInObject, public IParticleGroup
{
public:
    StandInParticleGroup() : StandInObject(Class_ID(0x74f93b01, 0x1eb34200)) {}
    using StandInObject::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override;
    INode* GetParticleSystem() const override { return system_; }
    INode* GetActionList() const override { return actionList_; }
    void SetParticleSystem(INode* system) { system_ = system; }
    void SetActionList(INode* actionList) { actionList_ = actionList; }

private:
    INode* system_ = nullptr;
    INode* actionList_ = nullptr;
};

// A Particle Flow action list (event) object holding action nodes.
class StandInActionList : public StandInObject, public IPFActionList
{
public:
    StandInActionList() : StandInObject(Class_ID(0x74f93b02, 0x1eb34300)) {}
    using StandInObject::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override;
    int NumActions() const override { return static_cast<int>(actions_.size()); }
    INode* GetAction(int index) const override;
    void AddAction(INode* action) { actions_.push_back(action); }

private:
    std::vector<INode*> actions_;
};

} // namespace Talvor

#include "surf_api.h"

namespace Talvor
{

// An object with NURBS geometry: GetNURBSSet hands out a copy of its objects (curves as NURBS curves, any
// other type as a plain NURBS object of that type).
class StandInNurbsObject : public StandInObject
{
public:
    struct Definition
    {
        NURBSType type;
        std::vector<Point3> points;
        double tMin = 0.0;
        double tMax = 1.0;
    };
    StandInNurbsObject() : StandInObject(Class_ID(0x4135, 0)) {}
    std::vector<Definition> definitions;
};

} // namespace Talvor
