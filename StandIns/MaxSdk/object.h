#pragma once
// Stands in for the host's pipeline objects: an object evaluates to an object state, tells its channels'
// validity and converts to other object types. A conversion answers the object itself when it already
// is of the type; otherwise a new object that nothing references and that the caller deletes.

#include "ref.h"

class Object;

// The result of evaluating an object or a node: the object at the end of its pipeline.
class ObjectState
{
public:
    ObjectState() = default;
    explicit ObjectState(Object* object) : obj(object) {}
    Object* obj = nullptr;
};

// Channel numbers of ChannelValidity, and the channel bits that name them.
constexpr int TOPO_CHAN_NUM = 0;
constexpr int GEOM_CHAN_NUM = 1;
constexpr int TEXMAP_CHAN_NUM = 2;
constexpr int MTL_CHAN_NUM = 3;
constexpr int SELECT_CHAN_NUM = 4;
constexpr DWORD TOPO_CHANNEL = 1u << TOPO_CHAN_NUM;
constexpr DWORD GEOM_CHANNEL = 1u << GEOM_CHAN_NUM;
constexpr DWORD TEXMAP_CHANNEL = 1u << TEXMAP_CHAN_NUM;
constexpr DWORD MTL_CHANNEL = 1u << MTL_CHAN_NUM;
constexpr DWORD SELECT_CHANNEL = 1u << SELECT_CHAN_NUM;

class Object : public ReferenceTarget
{
public:
    // The object itself.
    virtual ObjectState Eval(TimeValue t);
    // Non-zero when ConvertToType can make an object of the class (the object's own class included).
    virtual int CanConvertToType(Class_ID type);
    // The object itself when it is of the class, a new object the caller owns, or null.
    virtual Object* ConvertToType(TimeValue t, Class_ID type);
    // Whether the object is of the class (its own class only, unless a subclass says more).
    virtual BOOL IsSubClassOf(Class_ID type);
    // FOREVER unless the object says otherwise.
    virtual Interval ChannelValidity(TimeValue t, int channel);
};

// An object with geometry.
class GeomObject : public Object
{
public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
};
