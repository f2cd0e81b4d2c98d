args: nosuch
