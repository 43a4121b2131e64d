quarn_test(platform/physx quarn_physx)
