// Umbrella header of the modeling framework.
#pragma once

#include "platform/vx0/Fwd.h"
#include "platform/vx0/Errors.h"
#include "platform/vx0/Handle.h"
#include "platform/vx0/RefCounted.h"
#include "platform/vx0/ElementImpl.h"
#include "platform/vx0/ModelElement.h"
#include "platform/vx0/EventLog.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/Builder.h"
#include "platform/vx0/ChangeStorage.h"
#include "platform/vx0/DataSource.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/OwnedCollection.h"
#include "platform/vx0/Hashers.h"
#include "platform/vx0/Value.h"
#include "platform/vx0/Serializers.h"
#include "platform/vx0/MetaRegistry.h"
#include "platform/vx0/AbstractMetaPackage.h"
#include "platform/vx0/Strings.h"
#include "platform/vx0/Uuids.h"
// reportException<M> comes with the message library when it is present.
#if __has_include("platform/vx0/ReportException.h")
#include "platform/vx0/ReportException.h"
#endif
