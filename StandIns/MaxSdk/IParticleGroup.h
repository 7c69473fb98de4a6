#pragma once
// Stands in for the host's Particle Flow interfaces: a particle group belongs to a particle system (its
// source node) and follows an action list (an event node, whose object lists the action nodes). A node's
// interfaces are reached through its object's Particle Flow object.

#include "baseinterface.h"

class INode;
class Object;

constexpr Interface_ID PARTICLEGROUP_INTERFACE(0x2c712d9f, 0x7bc54cb0);
constexpr Interface_ID ACTIONLIST_INTERFACE(0x74f93d04, 0x1eb34500);

class IParticleGroup : public BaseInterface
{
public:
    virtual INode* GetParticleSystem() const = 0;
    virtual INode* GetActionList() const = 0;
};

class IPFActionList : public BaseInterface
{
public:
    virtual int NumActions() const = 0;
    // Null for an index out of range.
    virtual INode* GetAction(int index) const = 0;
};

// The Particle Flow object of an object: the base of a modifier stack, else the object itself.
Object* GetPFObject(Object* object);
