#pragma once

// Initialise and clean-up callbacks of the parser unit (registered at order 0).
void InitializeLumaformParser(void* userData);
void CleanupLumaformParser(void* userData);
