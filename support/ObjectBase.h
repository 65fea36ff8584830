#pragma once
// Root of the library's small objects, dialogs and panes: a virtual destructor
// so that every object can be deleted through this base.
class CObjectBase
{
public:
    virtual ~CObjectBase();
};
