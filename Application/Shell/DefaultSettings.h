#pragma once

namespace scrivloom {

// Registers the "Defaults" resource as the settings' default values, the
// first step of the launch. A stored setting of another kind than its
// default is said once on standard error and kept as it is. False (and one
// line on standard error) when the resource is missing or does not read as
// a dictionary: the built-in defaults apply. Main thread.
bool registerDefaultSettings();

}  // namespace scrivloom
