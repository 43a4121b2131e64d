quarn_test(render/textures quarn_engine)
