#pragma once

// A server holds one descriptor per connection: raises the process's soft
// limit on open descriptors to its hard limit.
void raiseDescriptorLimit();
