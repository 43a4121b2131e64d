quarn_test(net/cloudsvc "$<LINK_LIBRARY:WHOLE_ARCHIVE,quarn_game>" quarn_engine quarn_ios quarn_cloud_service)
