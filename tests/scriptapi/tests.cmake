quarn_test(scriptapi quarn_engine quarn_ios)
