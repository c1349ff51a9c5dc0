list
