quarn_test(render/textures/blit quarn_engine)
