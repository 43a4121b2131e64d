#pragma once

// The procedural-material system: generates material textures on its own
// threads. The loading operations ask it, when it exists, whether materials
// of their load generation are still being generated.
class SubstanceSystem
{
public:
    // Advances the counter that each loading operation starts.
    void IncrementLoadGeneration() { ++m_LoadGeneration; }
    unsigned GetLoadGeneration() const { return m_LoadGeneration; }
    // True when no material of the current generation waits or is generated.
    bool IsLoadGenerationDone() const { return true; }
    // The main-thread update.
    void Update(bool stopping) { (void)stopping; }

private:
    unsigned m_LoadGeneration = 0;
};

// The system when the player has one; the player does not create it until
// procedural materials are supported, so this is null.
inline SubstanceSystem* GetSubstanceSystem()
{
    return nullptr;
}
