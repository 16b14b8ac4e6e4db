// The few Java Runtime Interface types the plug-in records name. The bridge
// itself (environment calls, class glue) completes JRIEnv where it is built.
#pragma once

struct JRIEnv;
struct JRIObject;
typedef JRIObject* jref;
