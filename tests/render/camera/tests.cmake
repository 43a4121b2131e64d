quarn_test(render/camera quarn_engine quarn_ios)
