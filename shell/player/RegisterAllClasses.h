#pragma once

// Registers the 75 engine classes with the class registry (each class's
// RegisterClass_X, in the fixed registration order). Called by engine start-up
// before the registry builds its derivation table.
void RegisterAllClasses();
