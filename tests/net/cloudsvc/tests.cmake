quarn_test(net/cloudsvc quarn_engine quarn_ios quarn_cloud_service)
