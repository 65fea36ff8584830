/*
 * Defines the base's virtual destructor out of line; it does nothing itself.
 */
#include "ObjectBase.h"

CObjectBase::~CObjectBase() = default;
