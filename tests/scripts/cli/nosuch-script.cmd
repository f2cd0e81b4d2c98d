args: nosuch.wendril
